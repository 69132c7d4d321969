// Makes blocks of pixel_size pixels (counted from the top-left corner) take the colour of the
// block's top-left pixel. A size of 1 (or less) on an axis leaves that axis as it is. With a
// selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform ivec2 pixel_size = ivec2(4, 4);
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec2 size = 1.0 / TEXTURE_PIXEL_SIZE;
	vec2 block = vec2(max(pixel_size, ivec2(1)));
	vec2 pixel = floor(UV * size);
	vec2 corner = floor(pixel / block) * block;
	vec4 result = texture(TEXTURE, (corner + 0.5) / size);
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, result, mask.r * mask.a);
}
