// The tint times the sprite: a one-channel mask (the soft round particle)
// shapes a white sprite; a picture gives its colour and alpha.
VARYING vec2 uv;

void MAIN()
{
    vec4 s = texture(sprite, uv);
    float shape = sprite_is_mask ? s.r : s.a;
    vec3 base = sprite_is_mask ? vec3(1.0) : s.rgb;
    FRAGCOLOR = vec4(tint.rgb * base, tint.a * shape);
}
