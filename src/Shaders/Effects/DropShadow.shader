// Draws a shadow of the image's shape behind it: the alpha of the pixel `offset` pixels up and
// to the left becomes the shadow's coverage in shadow_color, and the original pixel is blended
// over it (straight alpha). With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform vec2 offset = vec2(5.0, 5.0);
uniform vec4 shadow_color : source_color = vec4(0.0, 0.0, 0.0, 0.5);
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec2 from = UV - offset * TEXTURE_PIXEL_SIZE;
	float inside = step(0.0, from.x) * step(0.0, from.y) * step(from.x, 1.0) * step(from.y, 1.0);
	float coverage = texture(TEXTURE, from).a * inside;
	vec4 shadow = vec4(shadow_color.rgb, shadow_color.a * coverage);
	float a = original.a + shadow.a * (1.0 - original.a);
	vec3 rgb = a > 0.0 ? (original.rgb * original.a + shadow.rgb * shadow.a * (1.0 - original.a)) / a : vec3(0.0);
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, vec4(rgb, a), mask.r * mask.a);
}
