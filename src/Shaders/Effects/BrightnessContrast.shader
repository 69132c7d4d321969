// Shifts, scales and tints the colour channels. In order: the per-channel shift, brightness (a
// factor), contrast around mid grey, saturation around the pixel's luminance, the per-channel
// contributions, then a mix towards the tint colour. Values past 0..1 are clamped, or wrapped
// when wrap_overflowing is on. Alpha is kept; with a selection mask only selected pixels change.
shader_type canvas_item;
render_mode unshaded;

uniform float red_shift : hint_range(-1.0, 1.0) = 0.0;
uniform float green_shift : hint_range(-1.0, 1.0) = 0.0;
uniform float blue_shift : hint_range(-1.0, 1.0) = 0.0;
uniform float brightness : hint_range(0.0, 2.0) = 1.0;
uniform float contrast : hint_range(0.0, 3.0) = 1.0;
uniform float saturation : hint_range(0.0, 3.0) = 1.0;
uniform float red_value : hint_range(0.0, 2.0) = 1.0;
uniform float green_value : hint_range(0.0, 2.0) = 1.0;
uniform float blue_value : hint_range(0.0, 2.0) = 1.0;
uniform vec4 tint_color : source_color = vec4(1.0);
uniform float tint_effect_factor : hint_range(0.0, 1.0) = 0.0;
uniform bool wrap_overflowing = false;
uniform sampler2D selection : filter_nearest, hint_default_white;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void fragment() {
	vec4 original = texture(TEXTURE, UV);
	vec3 c = original.rgb + vec3(red_shift, green_shift, blue_shift);
	c *= brightness;
	c = (c - 0.5) * contrast + 0.5;
	c = mix(vec3(dot(c, LUMA)), c, saturation);
	c *= vec3(red_value, green_value, blue_value);
	c = mix(c, tint_color.rgb, tint_effect_factor);
	if (wrap_overflowing) {
		// 1.0 stays 1.0: only values past the range wrap.
		c = mix(fract(c), c, step(c, vec3(1.0)) * step(vec3(0.0), c));
	} else {
		c = clamp(c, 0.0, 1.0);
	}
	vec4 mask = texture(selection, UV);
	COLOR = mix(original, vec4(c, original.a), mask.r * mask.a);
}
