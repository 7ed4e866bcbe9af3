// A square lying flat in its node's xz plane, `side` world units across;
// p.y runs toward -z, away from the default camera.
VARYING vec2 p;

void MAIN()
{
    p = VERTEX.xy;
    vec3 local = vec3(VERTEX.x, 0.0, -VERTEX.y) * (0.5 * side);
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(local, 1.0);
}
