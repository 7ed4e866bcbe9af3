// Grass and cobblestone blended by the path mask laid over the play area;
// dampness darkens and smooths, detail adds a second, finer grass scale.
VARYING vec3 world_pos;
VARYING vec2 uv;

void MAIN()
{
    vec2 tile = world_pos.xz * 0.3;
    vec3 grass = texture(grass_color, tile).rgb;
    if (detail)
        grass = mix(grass, texture(grass_color, tile * 3.1).rgb, 0.35);
    vec3 stone = texture(stone_color, tile * 1.4).rgb;
    vec2 mask_uv = world_pos.xz / play_size + vec2(0.5);
    float path = texture(paths, mask_uv).r;
    vec3 colour = mix(grass, stone, smoothstep(0.15, 0.75, path));
    colour *= 1.0 - 0.3 * dampness;
    float rough = mix(texture(grass_roughness, tile).r, texture(stone_roughness, tile).r, path);
    BASE_COLOR = vec4(colour, 1.0);
    ROUGHNESS = clamp(rough - 0.35 * dampness, 0.3, 1.0);
    METALNESS = 0.0;
}
