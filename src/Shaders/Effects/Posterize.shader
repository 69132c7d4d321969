// Reduces every colour channel and alpha to colors + 1 levels (0 and 1 included). With
// dither_intensity above 0 a 4 x 4 ordered (Bayer) threshold moves each value by up to that
// fraction of a level before rounding, so flat gradients turn into patterns instead of bands.
// With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform float colors : hint_range(1.0, 255.0) = 2.0;
uniform float dither_intensity : hint_range(0.0, 1.0) = 0.0;
uniform sampler2D selection : filter_nearest, hint_default_white;

const float BAYER[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0,
		7.0, 13.0, 5.0);

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	float levels = max(colors, 1.0);
	ivec2 p = ivec2(floor(UV / TEXTURE_PIXEL_SIZE));
	float threshold = (BAYER[(p.y % 4) * 4 + (p.x % 4)] + 0.5) / 16.0 - 0.5;
	vec4 v = original * levels + threshold * dither_intensity;
	vec4 result = clamp(floor(v + 0.5) / levels, 0.0, 1.0);
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, result, mask.r * mask.a);
}
