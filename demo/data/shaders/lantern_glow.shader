pshader_gl=data/shaders/glow.glsl
param time pulse =1
param float4 warm =1,0.78,0.42,1
param random flicker =0.9,1
