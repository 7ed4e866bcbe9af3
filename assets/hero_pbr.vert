// Palette material of the hero unit models: passes the authored paint
// (vertex colour; its alpha marks where the seat colour shows) and the UVs on.
VARYING vec4 paint;
VARYING vec2 texcoord;

void MAIN()
{
    paint = COLOR;
    texcoord = UV0;
}
