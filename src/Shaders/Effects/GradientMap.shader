// Replaces each pixel's colour by the gradient's colour at its luminance (0 the gradient's left
// end, 1 its right end); the pixel's alpha is multiplied by the gradient colour's alpha. With a
// selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

group_uniforms gradient;
uniform sampler2D gradient_map : filter_linear, repeat_disable;
group_uniforms;
uniform sampler2D selection : filter_nearest, hint_default_white;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	float w = float(textureSize(gradient_map, 0).x);
	float luma = clamp(dot(original.rgb, LUMA), 0.0, 1.0);
	// Texel x holds the gradient at (x + 0.5) / w: clamp to the end texels' centres.
	float u = clamp(luma, 0.5 / w, 1.0 - 0.5 / w);
	vec4 mapped = texture(gradient_map, vec2(u, 0.5));
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, vec4(mapped.rgb, original.a * mapped.a), mask.r * mask.a);
}
