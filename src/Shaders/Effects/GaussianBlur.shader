// Blurs with blur_amount samples spread on a golden-angle spiral over a disc of blur_radius
// pixels, stretched by blur_direction (x and y scale the disc; (1, 0) blurs horizontally only).
// Type 0 weights the samples by a Gaussian of their distance, type 1 weights them equally (box).
// Colours are averaged premultiplied so transparent pixels do not darken edges; the result is
// written with straight alpha. With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

// uniform_data blur_type type:: OptionButton [Gaussian||Box]
uniform int blur_type = 0;
uniform int blur_amount : hint_range(1, 256) = 16;
uniform float blur_radius : hint_range(0.0, 64.0, 0.1) = 1.0;
uniform vec2 blur_direction = vec2(1.0, 1.0);
uniform sampler2D selection : filter_nearest, hint_default_white;

const float GOLDEN_ANGLE = 2.39996323;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	int count = clamp(blur_amount, 1, 256);
	vec4 sum = vec4(original.rgb * original.a, original.a);
	float total = 1.0;
	for (int i = 1; i < count; i++) {
		float r = sqrt(float(i) / float(count));
		float theta = float(i) * GOLDEN_ANGLE;
		vec2 d = vec2(cos(theta), sin(theta)) * r * blur_radius * blur_direction;
		float w = blur_type == 0 ? exp(-2.0 * r * r) : 1.0;
		vec4 s = texture(TEXTURE, UV + d * TEXTURE_PIXEL_SIZE);
		sum += vec4(s.rgb * s.a, s.a) * w;
		total += w;
	}
	sum /= total;
	vec4 blurred = sum.a > 0.0 ? vec4(sum.rgb / sum.a, sum.a) : vec4(0.0);
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, blurred, mask.r * mask.a);
}
