// Palette material of the hero unit models: like the plain one, with a
// stronger seat colour and a polished metal finish.
VARYING vec4 paint;
VARYING vec2 texcoord;

void MAIN()
{
    vec3 metal_n = texture(metal_normal, texcoord).xyz * 2.0 - 1.0;
    vec3 fabric_n = texture(fabric_normal, texcoord * 3.0).xyz * 2.0 - 1.0;
    float metal_r = texture(metal_roughness, texcoord).r;
    float fabric_r = texture(fabric_roughness, texcoord * 3.0).r;
    float up = clamp(NORMAL.y, 0.0, 1.0);
    float mark = max(1.0 - paint.a, 0.3 * up);
    BASE_COLOR = vec4(mix(paint.rgb, team_color.rgb, mark), 1.0);
    NORMAL = normalize(NORMAL + 0.06 * (metal_n.xzy + fabric_n.xzy));
    ROUGHNESS = clamp(0.25 + 0.2 * metal_r + 0.2 * fabric_r, 0.0, 1.0);
    METALNESS = 0.3;
}
