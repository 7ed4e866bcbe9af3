// A fireball over its life (phase 0 to 1): a rough union of three ellipses
// that grows, burns from pale yellow to ember and turns to grey-brown smoke
// as it fades. Colours are written premultiplied by alpha.
VARYING vec2 p;

// Well-spread values in [0, 1) for lattice points.
float lattice_hash(vec2 c)
{
    vec2 q = fract(c * vec2(0.3183099, 0.3678794) + vec2(0.1, 0.7)) * 17.0;
    return fract(q.x * q.y * (q.x + q.y));
}

float value_noise(vec2 x)
{
    vec2 i = floor(x);
    vec2 f = fract(x);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float a = lattice_hash(i);
    float b = lattice_hash(i + vec2(1.0, 0.0));
    float c = lattice_hash(i + vec2(0.0, 1.0));
    float d = lattice_hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

float ellipse(vec2 q, vec2 centre, vec2 radii)
{
    return length((q - centre) / radii);
}

void MAIN()
{
    float t = clamp(phase, 0.0, 1.0);
    float moving = reduced ? 0.0 : 1.0;
    vec2 cell = p * 5.0 + vec2(variation, -1.8 * t * moving);
    float n = value_noise(cell);
    if (detailed && !reduced)
        n = mix(n, value_noise(cell * 2.1 + vec2(7.3)), 0.3);

    float spread = reduced ? 0.58 : mix(0.22, 0.86, smoothstep(0.0, 0.6, t));
    vec2 drift = vec2(0.03, 0.13) * t * moving;
    float e = ellipse(p, drift, vec2(0.91, 1.0) * spread);
    e = min(e, ellipse(p, vec2(-0.26, 0.10) * spread, vec2(0.66, 0.82) * spread));
    e = min(e, ellipse(p, vec2(0.31, -0.06) * spread, vec2(0.72, 0.61) * spread));
    e += (n - 0.5) * 0.2;
    float shape = 1.0 - smoothstep(0.63, 1.0, e);

    float heat = 1.0 - smoothstep(0.05, 0.85, length(p) / spread);
    heat *= 1.0 - smoothstep(0.03, 0.72, t);
    heat *= mix(0.65, 1.1, n);

    vec3 ember = mix(vec3(0.55, 0.16, 0.045), vec3(0.89, 0.36, 0.09), n);
    vec3 color = mix(ember, vec3(1.0, 0.86, 0.55), smoothstep(0.22, 0.86, heat));
    vec3 smoke = mix(vec3(0.16, 0.15, 0.14), vec3(0.33, 0.30, 0.26), n);
    color = mix(color, smoke, 0.86 * smoothstep(0.30, 0.92, t));

    float fade = 1.0 - smoothstep(0.12, 1.0, t);
    float alpha = clamp(shape * opacity * fade, 0.0, 1.0);
    FRAGCOLOR = vec4(color * alpha, alpha);
}
