// Palette material of the unit models: the authored paint, turned toward the
// seat colour where the paint's alpha is low (the painted hull, helmet and
// pack) and a little on every upward face, with the fabric and metal texture
// sets breaking up normals and roughness. The seat colour is moved halfway to
// the paint's own lightness: the shades a model is drawn in stay apart, and a
// dark paint still shows the seat's hue.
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
    vec3 fabric_n = texture(fabric_normal, texcoord * 3.0).xyz * 2.0 - 1.0;
    vec3 metal_n = texture(metal_normal, texcoord).xyz * 2.0 - 1.0;
    float fabric_r = texture(fabric_roughness, texcoord * 3.0).r;
    float metal_r = texture(metal_roughness, texcoord).r;
    float up = clamp(NORMAL.y, 0.0, 1.0);
    float mark = max(1.0 - paint.a, 0.18 * up);
    BASE_COLOR = vec4(mix(paint.rgb, seat_tone(paint.rgb), mark), 1.0);
    NORMAL = normalize(NORMAL + 0.08 * (fabric_n.xzy + metal_n.xzy));
    ROUGHNESS = clamp(0.35 + 0.3 * fabric_r + 0.3 * metal_r, 0.0, 1.0);
    METALNESS = 0.05;
}
