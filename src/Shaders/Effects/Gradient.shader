// Paints a gradient over the image. Linear (shape 0): the gradient runs along the direction of
// `angle` (degrees, 0 left to right), across `size` of the image's diagonal extent, shifted by
// `position` (-0.5 to 0.5). Radial (shape 1): t is the distance from `center` (UV units) divided by
// `radius` per axis. repeat: 0 clamps t to 0..1, 1 repeats, 2 mirrors, 3 leaves pixels outside 0..1
// transparent. With use_dithering the colour is not interpolated: t is placed between the two
// neighbouring stops (gradient_offset_texture holds the sorted offsets in red, the colours at the
// same texels of gradient_texture_no_interpolation), and the threshold matrix dither_texture
// decides per pixel which of the two it takes. With a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

group_uniforms gradient;
uniform sampler2D gradient_texture : filter_linear, repeat_disable;
uniform sampler2D gradient_texture_no_interpolation : filter_nearest, repeat_disable;
uniform sampler2D gradient_offset_texture : filter_nearest, repeat_disable;
group_uniforms;
uniform bool use_dithering = false;
uniform sampler2D dither_texture : filter_nearest, repeat_enable;
// uniform_data shape type:: OptionButton [Linear||Radial]
uniform int shape = 0;
// uniform_data repeat type:: OptionButton [None||Repeat||Mirror||Truncate]
uniform int repeat = 0;
uniform float position : hint_range(-0.5, 0.5) = 0.0;
uniform float size : hint_range(0.01, 4.0) = 1.0;
uniform float angle : hint_range(0.0, 360.0) = 0.0;
uniform vec2 center = vec2(0.5, 0.5);
uniform vec2 radius = vec2(1.0, 1.0);
uniform sampler2D selection : filter_nearest, hint_default_white;

float modulate_t(float t) {
	if (repeat == 1) {
		return fract(t);
	} else if (repeat == 2) {
		float m = mod(t, 2.0);
		return m > 1.0 ? 2.0 - m : m;
	}
	return clamp(t, 0.0, 1.0);
}

vec4 dithered(float t) {
	int count = textureSize(gradient_offset_texture, 0).x;
	if (count < 2) {
		return texelFetch(gradient_texture_no_interpolation, ivec2(0, 0), 0);
	}
	int upper = count - 1;
	for (int i = 1; i < count; i++) {
		if (texelFetch(gradient_offset_texture, ivec2(i, 0), 0).r >= t) {
			upper = i;
			break;
		}
	}
	float lo = texelFetch(gradient_offset_texture, ivec2(upper - 1, 0), 0).r;
	float hi = texelFetch(gradient_offset_texture, ivec2(upper, 0), 0).r;
	float f = hi > lo ? clamp((t - lo) / (hi - lo), 0.0, 1.0) : 1.0;
	ivec2 dsize = max(textureSize(dither_texture, 0), ivec2(1));
	ivec2 p = ivec2(floor(UV / TEXTURE_PIXEL_SIZE)) % dsize;
	float threshold = texelFetch(dither_texture, p, 0).r;
	int index = f > threshold ? upper : upper - 1;
	return texelFetch(gradient_texture_no_interpolation, ivec2(index, 0), 0);
}

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	float t;
	if (shape == 1) {
		vec2 r = max(abs(radius), vec2(0.0001));
		t = length((UV - center) / r);
	} else {
		float a = radians(angle);
		vec2 dir = vec2(cos(a), sin(a));
		float extent = abs(dir.x) + abs(dir.y);
		t = (dot(UV - 0.5, dir) / extent) / max(size, 0.0001) + 0.5 - position;
	}
	vec4 result;
	if (repeat == 3 && (t < 0.0 || t > 1.0)) {
		result = vec4(0.0);
	} else {
		float m = modulate_t(t);
		if (use_dithering) {
			result = dithered(m);
		} else {
			float w = float(textureSize(gradient_texture, 0).x);
			result = texture(gradient_texture, vec2(clamp(m, 0.5 / w, 1.0 - 0.5 / w), 0.5));
		}
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, result, mask.r * mask.a);
}
