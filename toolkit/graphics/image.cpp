/*
 * Decodes the first frame of an image file with WIC, converts it to premultiplied 32-bit BGRA, and
 * copies the pixels into a new top-down DIB, which is then ready for Canvas::DrawImage's alpha
 * blend. Each stage stops with an error text and a null result as soon as it fails.
 */
#include "graphics/image.h"

#include "common/com_apartment.h"

#include <wincodec.h>

namespace kit {

std::shared_ptr<Image> Image::Load(const std::wstring& path, std::wstring& error)
{
    IWICImagingFactory* rawFactory = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IWICImagingFactory, reinterpret_cast<void**>(&rawFactory));
    // Wrapped straight away so that every exit releases whatever COM object was made.
    const ComRef<IWICImagingFactory> factory(rawFactory);
    if (FAILED(created)) {
        // CoCreateInstance fails like this when COM has not been set up on the thread.
        error = L"the image decoder is not available (was XInitXCGUI called?)";
        return nullptr;
    }
    IWICBitmapDecoder* rawDecoder = nullptr;
    const HRESULT opened = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                              WICDecodeMetadataCacheOnDemand, &rawDecoder);
    const ComRef<IWICBitmapDecoder> decoder(rawDecoder);
    if (FAILED(opened)) {
        error = L"cannot read the image " + path;
        return nullptr;
    }
    const std::wstring undecodable = L"cannot decode the image " + path;
    IWICBitmapFrameDecode* rawFrame = nullptr;
    // Only frame 0 is used, so animated or multi-page files show their first image.
    const HRESULT framed = decoder->GetFrame(0, &rawFrame);
    const ComRef<IWICBitmapFrameDecode> frame(rawFrame);
    if (FAILED(framed)) {
        error = undecodable;
        return nullptr;
    }
    IWICFormatConverter* rawConverter = nullptr;
    const HRESULT made = factory->CreateFormatConverter(&rawConverter);
    const ComRef<IWICFormatConverter> converter(rawConverter);
    UINT width = 0, height = 0;
    // Premultiplied BGRA is the layout the AC_SRC_ALPHA blend expects.
    if (FAILED(made) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > 8192 || height > 8192) {
        error = undecodable;
        return nullptr;
    }
    std::shared_ptr<Image> image(new Image());
    std::uint32_t* pixels =
        image->m_surface.SelectNewDib(static_cast<int>(width), static_cast<int>(height));
    if (pixels == nullptr ||
        FAILED(converter->CopyPixels(nullptr, width * 4, width * 4 * height,
                                     reinterpret_cast<BYTE*>(pixels)))) {
        error = undecodable;
        // Returning here drops the half-made image and its DIB with it.
        return nullptr;
    }
    // The size is set only after the pixels are in place.
    image->m_width = static_cast<int>(width);
    image->m_height = static_cast<int>(height);
    return image;
}

}  // namespace kit
