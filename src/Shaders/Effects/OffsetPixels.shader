// Moves and scales the image. The content, scaled by scale_amount about the image's top-left
// corner, is laid with its top-left corner at "offset" (pixels, may be negative or fractional).
// Each output pixel takes the source pixel under its centre, (centre - offset) / scale_amount,
// by texelFetch, so no colour is filtered and straight alpha passes through unchanged. Without
// wrap_around what lies outside the moved content is transparent; with it the moved content
// repeats every scaled image size on both axes, so that at scale 1 what leaves one edge comes
// back in at the other. With a selection mask only the selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform vec2 offset = vec2(0.0, 0.0);
uniform float scale_amount = 1.0;
uniform bool wrap_around = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec2 size = vec2(textureSize(TEXTURE, 0));
	// The exact pixel centre, so that halving scales sample at whole source positions.
	vec2 centre = floor(UV * size) + 0.5;
	vec2 source = (centre - offset) / max(scale_amount, 0.0001);
	vec4 moved = vec4(0.0);
	if (wrap_around) {
		source = mod(source, size);
	}
	ivec2 texel = ivec2(floor(source));
	if (scale_amount > 0.0 && texel.x >= 0 && texel.y >= 0 && texel.x < int(size.x) && texel.y < int(size.y)) {
		moved = texelFetch(TEXTURE, texel, 0);
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, moved, mask.r * mask.a);
}
