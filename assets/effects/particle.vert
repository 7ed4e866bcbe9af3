// A particle or flame puff: the quad turned to face the camera, keeping the
// node's world scale across and up.
VARYING vec2 uv;

void MAIN()
{
    uv = UV0;
    vec3 centre = (MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    vec2 size = vec2(length(MODEL_MATRIX[0].xyz), length(MODEL_MATRIX[1].xyz));
    vec3 right = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vec3 up = vec3(VIEW_MATRIX[0][1], VIEW_MATRIX[1][1], VIEW_MATRIX[2][1]);
    vec3 world = centre + right * (VERTEX.x * size.x) + up * (VERTEX.y * size.y);
    POSITION = VIEWPROJECTION_MATRIX * vec4(world, 1.0);
}
