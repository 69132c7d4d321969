// Inverts the chosen channels. With a selection mask only the selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform bool red = true;
uniform bool green = true;
uniform bool blue = true;
uniform bool alpha = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec4 inverted = original;
	if (red) {
		inverted.r = 1.0 - original.r;
	}
	if (green) {
		inverted.g = 1.0 - original.g;
	}
	if (blue) {
		inverted.b = 1.0 - original.b;
	}
	if (alpha) {
		inverted.a = 1.0 - original.a;
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, inverted, mask.r * mask.a);
}
