// The ring of a healer's reach: a dark teal outline, a green rim inside it
// and a faint wave running outward every 1.82 s of phase. d is 1 at the
// middle of each edge. Colours are written premultiplied by alpha.
VARYING vec2 p;

void MAIN()
{
    float d = length(p);
    float outline = smoothstep(0.935, 0.947, d) * (1.0 - smoothstep(0.992, 1.0, d));
    float rim = smoothstep(0.953, 0.965, d) * (1.0 - smoothstep(0.98, 0.992, d));
    float radius = 0.18 + 0.77 * fract(0.55 * phase);
    float wave = 1.0 - smoothstep(0.012, 0.045, abs(d - radius));
    wave *= smoothstep(0.12, 0.2, d) * (1.0 - smoothstep(0.90, 0.95, d));
    vec3 color = mix(vec3(0.025, 0.13, 0.14), vec3(0.34, 0.91, 0.70), max(rim, wave));
    float alpha = clamp(max(max(0.62 * outline, 0.9 * rim), 0.14 * wave) * opacity, 0.0, 1.0);
    FRAGCOLOR = vec4(color * alpha, alpha);
}
