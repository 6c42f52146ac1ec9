// Shaders of the default map. Stage images live under textures/ beside the
// plain textures; a shader's own name never has an image file of its own,
// or the image would be bound instead.

textures/liquid/water
{
	surfaceparm trans
	cull none
	{
		map textures/liquid/water_ripple.tga
		blendfunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA
		tcMod scroll 0.04 0.02
	}
	{
		map textures/liquid/water_ripple.tga
		blendfunc add
		tcMod scale 6 6
		tcMod scroll -0.03 0.05
		rgbGen wave sin 0.15 0.1 0 0.4
	}
}

textures/light/panel
{
	cull back
	{
		map textures/light/panel_base.tga
	}
	{
		map $lightmap
		tcGen lightmap
		blendfunc filter
	}
	{
		map textures/light/panel_glow.tga
		blendfunc add
		rgbGen wave sin 0.55 0.45 0 0.5
	}
}

textures/sign/counter
{
	cull back
	{
		animMap 1 textures/sign/frame1.tga textures/sign/frame2.tga textures/sign/frame3.tga textures/sign/frame4.tga
	}
	{
		map $whiteimage
		blendfunc GL_DST_COLOR GL_ONE
		rgbGen wave triangle 0.1 0.15 0 1
	}
}

textures/env/chrome_pillar
{
	cull back
	{
		map textures/env/pillar_base.tga
	}
	{
		map $lightmap
		tcGen lightmap
		blendfunc filter
	}
	{
		map textures/env/chrome.tga
		tcGen environment
		blendfunc GL_ONE GL_ONE
	}
}

textures/common/clip
{
	surfaceparm nodraw
}
