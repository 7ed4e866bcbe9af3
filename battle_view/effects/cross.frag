// A mint plus sign with a dark teal outline. Colours are written
// premultiplied by alpha.
VARYING vec2 p;

// Signed distance to an axis-aligned box of half-size h.
float box(vec2 q, vec2 h)
{
    vec2 d = abs(q) - h;
    return length(max(d, vec2(0.0))) + min(max(d.x, d.y), 0.0);
}

void MAIN()
{
    float sd = min(box(p, vec2(0.19, 0.65)), box(p, vec2(0.65, 0.19)));
    float core = 1.0 - smoothstep(-0.025, 0.025, sd);
    float outline = 1.0 - smoothstep(0.04, 0.13, sd);
    vec3 color = mix(vec3(0.025, 0.13, 0.14), vec3(0.51, 1.0, 0.76), core);
    float alpha = clamp(max(0.8 * outline, core) * opacity, 0.0, 1.0);
    FRAGCOLOR = vec4(color * alpha, alpha);
}
