// Maps every channel through a curve: first the RGB curve on red, green and blue, then each
// channel's own curve, then the hue, saturation and value curves on the pixel's HSV form, and the
// alpha curve on alpha. A curve texture holds the curve's value at x = texel / (width - 1) in red;
// a value v is interpolated here between the texels around v * (width - 1), whatever filtering
// the texture gets, so identity curves keep every pixel.
// With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

group_uniforms curves;
uniform sampler2D curve_rgb : filter_linear;
uniform sampler2D curve_red : filter_linear;
uniform sampler2D curve_green : filter_linear;
uniform sampler2D curve_blue : filter_linear;
uniform sampler2D curve_alpha : filter_linear;
uniform sampler2D curve_hue : filter_linear;
uniform sampler2D curve_sat : filter_linear;
uniform sampler2D curve_value : filter_linear;
group_uniforms;
uniform sampler2D selection : filter_nearest, hint_default_white;

float read_curve(sampler2D curve, float v) {
	int w = textureSize(curve, 0).x;
	float p = clamp(v, 0.0, 1.0) * float(w - 1);
	int i = int(floor(p));
	float a = texelFetch(curve, ivec2(i, 0), 0).r;
	float b = texelFetch(curve, ivec2(min(i + 1, w - 1), 0), 0).r;
	return mix(a, b, p - float(i));
}

vec3 rgb2hsv(vec3 c) {
	vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
	vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
	vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
	float d = q.x - min(q.w, q.y);
	float e = 1.0e-10;
	return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsv2rgb(vec3 c) {
	vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
	vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
	return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec3 c = vec3(read_curve(curve_rgb, original.r), read_curve(curve_rgb, original.g),
			read_curve(curve_rgb, original.b));
	c = vec3(read_curve(curve_red, c.r), read_curve(curve_green, c.g), read_curve(curve_blue, c.b));
	vec3 hsv = rgb2hsv(c);
	vec3 mapped = vec3(read_curve(curve_hue, hsv.x), read_curve(curve_sat, hsv.y),
			read_curve(curve_value, hsv.z));
	// Only a changed HSV curve goes through the round trip, so identity stays exact.
	if (distance(mapped, hsv) > 1.0e-4) {
		c = hsv2rgb(mapped);
	}
	float a = read_curve(curve_alpha, original.a);
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, vec4(c, a), mask.r * mask.a);
}
