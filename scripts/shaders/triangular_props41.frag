// A landmark shows the patch (x, y, width, height) of the base picture
// around the base map's third obstacle, faded at its rim.
VARYING vec2 uv;

void MAIN()
{
    vec2 source = patch.xy + uv * patch.zw;
    vec2 rim = min(uv, vec2(1.0) - uv);
    float edge = smoothstep(0.0, 0.08, min(rim.x, rim.y));
    FRAGCOLOR = vec4(texture(source_texture, source).rgb, edge);
}
