// Draws an outline `width` pixels thick in `color`. Outside (inside off): a transparent pixel
// becomes the colour when an opaque pixel lies within the brush around it. Inside: an opaque
// pixel becomes the colour when a transparent pixel, or the image's edge, lies within the brush.
// The brush is 0 a diamond, 1 a circle, 2 a square. keep_border_only leaves only the outline
// (every other pixel transparent), which is how the selection's border is made. The search
// reaches at most 32 pixels. With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform vec4 color : source_color = vec4(0.0, 0.0, 0.0, 1.0);
uniform float width : hint_range(0.0, 32.0, 1.0) = 1.0;
// uniform_data brush type:: OptionButton [Diamond||Circle||Square]
uniform int brush = 0;
uniform bool inside = false;
uniform bool keep_border_only = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

bool in_brush(int x, int y, float r) {
	if (brush == 0) {
		return float(abs(x) + abs(y)) <= r;
	} else if (brush == 1) {
		return float(x * x + y * y) <= r * r + 0.25;
	}
	return true;
}

float alpha_at(vec2 uv) {
	if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
		return 0.0;
	}
	return texture(TEXTURE, uv).a;
}

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	float r = clamp(floor(width + 0.5), 0.0, 32.0);
	int n = int(r);
	bool opaque = original.a > 0.0;
	bool border = false;
	if (n > 0 && opaque == inside) {
		for (int y = -n; y <= n && !border; y++) {
			for (int x = -n; x <= n; x++) {
				if ((x == 0 && y == 0) || !in_brush(x, y, r)) {
					continue;
				}
				float a = alpha_at(UV + vec2(float(x), float(y)) * TEXTURE_PIXEL_SIZE);
				if (inside ? a <= 0.0 : a > 0.0) {
					border = true;
					break;
				}
			}
		}
	}
	vec4 result = border ? color : (keep_border_only ? vec4(0.0) : original);
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, result, mask.r * mask.a);
}
