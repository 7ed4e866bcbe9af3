// A landmark shows the patch (x, y, width, height) of the base picture
// around the base map's third obstacle, darkened at its rim. The output
// stays opaque: the view's picture is composed with its alpha.
VARYING vec2 uv;

void MAIN()
{
    vec2 source = patch_rect.xy + uv * patch_rect.zw;
    vec2 rim = min(uv, vec2(1.0) - uv);
    float edge = smoothstep(0.0, 0.08, min(rim.x, rim.y));
    FRAGCOLOR = vec4(texture(source_texture, source).rgb * mix(0.6, 1.0, edge), 1.0);
}
