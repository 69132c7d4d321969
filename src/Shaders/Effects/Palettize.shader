// Replaces each pixel's colour by the nearest colour of the palette (Euclidean distance in RGB;
// the first of equally near colours wins). palette_texture is the palette as one row of
// colours; transparent entries are empty slots and never chosen. Alpha is kept. With a
// selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform sampler2D palette_texture : filter_nearest, hint_default_transparent;
uniform sampler2D selection : filter_nearest, hint_default_white;

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	int count = min(textureSize(palette_texture, 0).x, 4096);
	vec3 best = original.rgb;
	float best_distance = 1.0e9;
	for (int i = 0; i < count; i++) {
		vec4 entry = texelFetch(palette_texture, ivec2(i, 0), 0);
		if (entry.a <= 0.0) {
			continue;
		}
		vec3 d = entry.rgb - original.rgb;
		float dist = dot(d, d);
		if (dist < best_distance) {
			best_distance = dist;
			best = entry.rgb;
		}
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, vec4(best, original.a), mask.r * mask.a);
}
