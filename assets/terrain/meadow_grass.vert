// Blades lean with the wind, the more the higher up (uv.y runs up the blade).
VARYING vec4 blade_colour;

void MAIN()
{
    vec3 p = VERTEX;
    float up = UV0.y * UV0.y;
    p.x += wind * 0.035 * up * sin(p.z * 1.7);
    p.z += wind * 0.025 * up * cos(p.x * 1.3);
    blade_colour = COLOR;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(p, 1.0);
}
