// Convolves the colour with a 3 x 3 kernel: each output channel is the sum of the neighbours'
// channels weighted by `kernel` (column x, row y of the 3 x 3 neighbourhood), divided by
// `divisor` (0 counts as 1). Premultiplied colours are convolved, so transparent pixels carry no
// colour into their neighbours. The identity kernel keeps every pixel. With a selection mask only
// selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform mat3 kernel = mat3(vec3(0.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 0.0));
uniform float divisor = 1.0;
uniform bool convolve_alpha = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec4 sum = vec4(0.0);
	for (int x = 0; x < 3; x++) {
		for (int y = 0; y < 3; y++) {
			vec2 uv = clamp(UV + vec2(float(x - 1), float(y - 1)) * TEXTURE_PIXEL_SIZE, vec2(0.0), vec2(1.0));
			vec4 s = texture(TEXTURE, uv);
			sum += vec4(s.rgb * s.a, s.a) * kernel[x][y];
		}
	}
	float d = divisor == 0.0 ? 1.0 : divisor;
	sum /= d;
	float a = convolve_alpha ? clamp(sum.a, 0.0, 1.0) : original.a;
	vec3 rgb = sum.a > 0.0 ? clamp(sum.rgb / sum.a, 0.0, 1.0) : original.rgb;
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, vec4(rgb, a), mask.r * mask.a);
}
