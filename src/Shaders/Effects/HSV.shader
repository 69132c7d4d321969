// Adjusts hue, saturation and value: hue turns by `hue` degrees (-180 to 180), saturation and
// value move by `saturation` and `value` per cent of their range (-100 to 100). Past the range
// the result is clamped, or wraps around when wrap_overflowing is on. 0, 0, 0 keeps every pixel.
// Alpha is kept; with a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform float hue : hint_range(-180.0, 180.0) = 0.0;
uniform float saturation : hint_range(-100.0, 100.0) = 0.0;
uniform float value : hint_range(-100.0, 100.0) = 0.0;
uniform bool wrap_overflowing = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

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

float fit(float v) {
	if (wrap_overflowing) {
		return (v > 1.0 || v < 0.0) ? fract(v) : v;
	}
	return clamp(v, 0.0, 1.0);
}

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec4 result = original;
	if (hue != 0.0 || saturation != 0.0 || value != 0.0) {
		vec3 hsv = rgb2hsv(original.rgb);
		hsv.x = fract(hsv.x + hue / 360.0);
		hsv.y = fit(hsv.y + saturation / 100.0);
		hsv.z = fit(hsv.z + value / 100.0);
		result.rgb = hsv2rgb(hsv);
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, result, mask.r * mask.a);
}
