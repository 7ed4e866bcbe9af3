// Palette material of the unit models: the authored paint, tinted toward the
// seat colour on upward faces and fully where the paint's alpha is low, with
// the fabric and metal texture sets breaking up normals and roughness.
VARYING vec4 paint;
VARYING vec2 texcoord;

void MAIN()
{
    vec3 fabric_n = texture(fabric_normal, texcoord * 3.0).xyz * 2.0 - 1.0;
    vec3 metal_n = texture(metal_normal, texcoord).xyz * 2.0 - 1.0;
    float fabric_r = texture(fabric_roughness, texcoord * 3.0).r;
    float metal_r = texture(metal_roughness, texcoord).r;
    float up = clamp(NORMAL.y, 0.0, 1.0);
    float mark = max(1.0 - paint.a, 0.18 * up);
    BASE_COLOR = vec4(mix(paint.rgb, team_color.rgb, mark), 1.0);
    NORMAL = normalize(NORMAL + 0.08 * (fabric_n.xzy + metal_n.xzy));
    ROUGHNESS = clamp(0.35 + 0.3 * fabric_r + 0.3 * metal_r, 0.0, 1.0);
    METALNESS = 0.05;
}
