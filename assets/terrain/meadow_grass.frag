VARYING vec4 blade_colour;

void MAIN()
{
    BASE_COLOR = vec4(blade_colour.rgb, 1.0);
    ROUGHNESS = 0.9;
    METALNESS = 0.0;
}
