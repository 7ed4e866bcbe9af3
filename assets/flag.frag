VARYING vec2 uv;

void MAIN()
{
    float hem = step(0.9, uv.y) * 0.15;
    BASE_COLOR = vec4(tint.rgb * (1.0 - hem), 1.0);
    ROUGHNESS = 0.8;
    METALNESS = 0.0;
}
