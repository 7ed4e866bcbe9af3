// A camera-facing quad at its node's position, `side` world units across:
// the node's rotation and scale play no part. p runs from -1 to 1, left to
// right and bottom to top as seen.
VARYING vec2 p;

void MAIN()
{
    p = VERTEX.xy;
    vec3 centre = (MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    // The camera's right and up axes in the world: the view matrix's rows.
    vec3 right = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vec3 up = vec3(VIEW_MATRIX[0][1], VIEW_MATRIX[1][1], VIEW_MATRIX[2][1]);
    vec3 world = centre + (right * VERTEX.x + up * VERTEX.y) * (0.5 * side);
    POSITION = VIEWPROJECTION_MATRIX * vec4(world, 1.0);
}
