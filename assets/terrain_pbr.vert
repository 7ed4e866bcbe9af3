// Hands the world position to the fragment stage.
VARYING vec3 world_pos;
VARYING vec2 uv;

void MAIN()
{
    world_pos = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    uv = UV0;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
