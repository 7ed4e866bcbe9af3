// Palette material of the hero unit models: like the plain one, with a
// stronger seat colour on upward faces and a polished metal finish.
VARYING vec4 paint;
VARYING vec2 texcoord;

vec3 seat_tone(vec3 paint_rgb)
{
    const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);
    float lightness = mix(1.0, dot(paint_rgb, LUMA) / max(dot(team_color.rgb, LUMA), 0.01), 0.5);
    return clamp(team_color.rgb * lightness, 0.0, 1.0);
}

void MAIN()
{
    vec3 metal_n = texture(metal_normal, texcoord).xyz * 2.0 - 1.0;
    vec3 fabric_n = texture(fabric_normal, texcoord * 3.0).xyz * 2.0 - 1.0;
    float metal_r = texture(metal_roughness, texcoord).r;
    float fabric_r = texture(fabric_roughness, texcoord * 3.0).r;
    float up = clamp(NORMAL.y, 0.0, 1.0);
    float mark = max(1.0 - paint.a, 0.3 * up);
    BASE_COLOR = vec4(mix(paint.rgb, seat_tone(paint.rgb), mark), 1.0);
    NORMAL = normalize(NORMAL + 0.06 * (metal_n.xzy + fabric_n.xzy));
    ROUGHNESS = clamp(0.25 + 0.2 * metal_r + 0.2 * fabric_r, 0.0, 1.0);
    METALNESS = 0.3;
}
