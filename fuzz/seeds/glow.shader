pshader=data/shaders/wave.fx
pshader_gl=data/shaders/wave.glsl
vshader_gl=v.vert
param time t =0.5
param float4 tint =1,0.5,0.5,1
param random r =2,4
param pointer p
param vec3 v =1,2,3
