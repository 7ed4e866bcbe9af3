// The base map's picture, drawn as it is across the three-player board.
VARYING vec2 uv;

void MAIN()
{
    FRAGCOLOR = vec4(texture(source_texture, uv).rgb, 1.0);
}
