// The gravel block: the soil set tiled in world space, a little lighter
// inside the play area so that the field's edge reads.
VARYING vec3 world_pos;
VARYING vec2 uv;

void MAIN()
{
    vec2 tile = world_pos.xz * 0.25;
    vec3 soil = texture(soil_color, tile).rgb;
    vec2 outside = abs(world_pos.xz) - play_size * 0.5;
    float inside = 1.0 - smoothstep(0.0, 0.8, max(outside.x, outside.y));
    BASE_COLOR = vec4(soil * mix(0.72, 1.0, inside), 1.0);
    ROUGHNESS = clamp(texture(soil_roughness, tile).r, 0.5, 1.0);
    METALNESS = 0.0;
}
