// Replaces the chosen channels by the pixel's luminance (Rec. 601 weights).
// With a selection mask only the selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform bool red = true;
uniform bool green = true;
uniform bool blue = true;
uniform bool alpha = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	float gray = dot(original.rgb, LUMA);
	vec4 desaturated = original;
	if (red) {
		desaturated.r = gray;
	}
	if (green) {
		desaturated.g = gray;
	}
	if (blue) {
		desaturated.b = gray;
	}
	if (alpha) {
		desaturated.a = gray;
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, desaturated, mask.r * mask.a);
}
