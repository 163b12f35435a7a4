// The lit lantern's halo: the picture's light tinted warm, breathing slowly
// with the clock and flickering a little like a flame.
uniform sampler2D texture;
uniform float pulse;
uniform vec4 warm;
uniform float flicker;

void main()
{
    vec4 light = texture2D(texture, gl_TexCoord[0].xy);
    float breath = 0.8 + 0.2 * sin(pulse * 2.0);
    gl_FragColor = vec4(light.rgb * warm.rgb, light.a * warm.a * breath * flicker) * gl_Color;
}
