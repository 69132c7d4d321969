// Looks each pixel up in a colour map: its red value (0 to 255) picks the column and its green
// value the row of map_texture, whose texel becomes the pixel's colour; alpha is multiplied by
// the texel's. A red or green past the map's size takes its last column or row. Without a map
// every pixel is kept. With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform sampler2D map_texture : filter_nearest, hint_default_transparent;
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	ivec2 size = textureSize(map_texture, 0);
	ivec2 at = clamp(ivec2(floor(original.rg * 255.0 + 0.5)), ivec2(0), size - 1);
	vec4 mapped = texelFetch(map_texture, at, 0);
	vec4 result = size.x > 1 || size.y > 1 ? vec4(mapped.rgb, original.a * mapped.a) : original;
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, result, mask.r * mask.a);
}
