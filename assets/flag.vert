// The cloth ripples away from the pole; phase keeps neighbours apart.
VARYING vec2 uv;

void MAIN()
{
    vec3 p = VERTEX;
    float along = clamp((p.x + 0.575) / 1.15, 0.0, 1.0);
    p.z += wind * 0.07 * along * sin(p.x * 6.0 + phase);
    p.y -= 0.04 * along * along;
    uv = UV0;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(p, 1.0);
}
