/*
 * Runs the screen fade, the linked music fade, the camera shake, the colour filter and the
 * letterbox bars on shared camera state. StartFade arms both fades; ProcessFade and
 * ProcessMusicFade then advance them by one time step per call and return at once while their flag
 * is clear. The shake requests only record a strength and a start time, and ApplyShake works out
 * the decayed value when it moves the camera matrix. ApplyShake and DrawLetterbox both write
 * blurAlpha, which DrawColourFilter passes on, so the order of those three calls decides the blur
 * that is drawn.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/PostProcessing.h"

namespace {

uint32_t Now() { return CFrameClock::gameTimeMs; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

// Direction 0 drives fadeValue up to 255 and direction 1 drives it down to 0. The negated
// comparison also turns a NaN time into an instant fade.
void CGameCamera::StartFade(int16_t direction, float seconds)
{
    // A negative time (a script value) would never finish: it counts as an instant fade.
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    fading = true;
    fadeDirection = static_cast<uint16_t>(direction);
    fadeDuration = seconds;
    fadeStartTime = Now();
    // This return leaves a music fade that is already running as it was.
    if (direction != 1 && keepMusicOnFadeOut)
        return;
    musicFading = true;
    musicFadeDirection = static_cast<uint16_t>(direction);
    // The music fade takes 30% of the time, at least 0.3 s but no longer than the whole fade. For
    // direction 0 over 2 s, c is 0.6, so the music waits 1.4 s and fades for 0.5 s, ending 0.1 s
    // before the screen fade does.
    const float c = std::fmin(std::fmax(0.3f * seconds, 0.3f), seconds);
    if (direction == 0) {
        musicFadeDuration = std::fmax(c - 0.1f, 0.0f);
        musicFadeDelay = seconds - c;
    } else {
        musicFadeDuration = c;
        musicFadeDelay = 0.0f;
    }
    musicFadeStartTime = Now();
}

void CGameCamera::ProcessFade()
{
    if (!fading)
        return;
    // Dividing timeStep by 50 gives seconds, so rate is the change for a one-second fade. With a
    // timeStep of 1 and a 2 s fade the value moves by 5.1 / 2 = 2.55 per call.
    const float rate = (CFrameClock::timeStep / 50.0f) * 255.0f;
    if (fadeDirection == 0) {
        // The flag drops one call after the value reaches 255, so fading is still true in the call
        // that first gets there.
        if (fadeValue >= 255.0f)
            fading = false;
        if (fadeDuration == 0.0f)
            fadeValue = 255.0f;
        else
            fadeValue = std::fmin(fadeValue + rate / fadeDuration, 255.0f);
    } else if (fadeDirection == 1) {
        if (fadeDuration == 0.0f) {
            fadeValue = 0.0f;
            fading = false;
        } else {
            fadeValue -= rate / fadeDuration;
            if (fadeValue <= 0.0f) {
                fadeValue = 0.0f;
                fading = false;
            }
        }
    }
    fadeAlpha = static_cast<uint8_t>(fadeValue);
}

void CGameCamera::ProcessMusicFade()
{
    if (!musicFading)
        return;
    const float seconds = CFrameClock::timeStep / 50.0f;
    if (musicFadeDelay > 0.0f) {
        // The volume does not move in a call that counts the delay down, even when the delay runs
        // out in it.
        musicFadeDelay -= seconds;
    } else if (musicFadeDirection == 1) {
        if (musicFadeDuration <= 0.0f) {
            musicVolume = 1.0f;
            musicFading = false;
        } else {
            musicVolume += seconds / musicFadeDuration;
            if (musicVolume >= 1.0f) {
                musicVolume = 1.0f;
                musicFading = false;
            }
        }
    } else if (fadeDirection == 0) {
        if (musicVolume <= 0.0f) {
            musicFading = false;
            musicVolume = 0.0f;
        }
        if (musicFadeDuration <= 0.0f)
            musicVolume = 0.0f;
        else
            musicVolume = std::fmax(musicVolume - seconds / musicFadeDuration, 0.0f);
    }
    // While the bank is borrowed the volume goes on changing here but is not sent to the audio
    // system.
    if (!CAudioSystem::IsFrontEndBankBorrowed()) {
        CAudioSystem::SetMusicFade(musicVolume);
        CAudioSystem::SetEffectsFade(musicVolume);
    }
}

void CGameCamera::SetFadeTint(int32_t r, int32_t g, int32_t b)
{
    // The triple (2, 2, 2) is a marker as well as a colour: it sets the flag and is still stored
    // as the tint.
    fadeTintSpecial = r == 2 && g == 2 && b == 2;
    fadeTint = CColourRgba(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
}

void CGameCamera::Shake(float strength)
{
    // A running shake loses 0.001 per millisecond for this comparison. One of strength 1.0 started
    // 600 ms ago counts as 0.4, so a request of 0.3 is dropped and one of 0.5 replaces it.
    const float current = Clamp(shakeStrength - 0.001f * static_cast<float>(Now() - shakeStartTime), 0.0f, 2.0f);
    if (current < strength) {
        shakeStrength = strength;
        shakeStartTime = Now();
    }
}

void CGameCamera::ShakeFromPoint(float strength, float x, float y, float z)
{
    const float d = (ActiveView().source - CVec3(x, y, z)).Length();
    // The falloff is linear, from 1 at the camera to 0 at 100 units and beyond. A strength of 2 at
    // 50 units gives n = 0.35 * 0.5 * 2 = 0.35.
    const float f = 1.0f - std::fmin(d, 100.0f) * 0.01f;
    const float current =
        Clamp((shakeStrength - 0.001f * static_cast<float>(Now() - shakeStartTime)) * f, 0.0f, 2.0f);
    const float n = 0.35f * f * strength;
    if (n > current) {
        shakeStrength = n;
        shakeStartTime = Now();
    }
}

void CGameCamera::ApplyShake()
{
    // The visible shake decays more slowly than the value Shake compares with: strength 1 takes
    // about 3.6 s to die away here.
    const float k = Clamp(shakeStrength - 0.00028f * static_cast<float>(Now() - shakeStartTime), 0.0f, 2.0f);
    const float a = 0.1f * k;
    const int32_t r = GameRandom();
    // One random number supplies three 4-bit values, each shifted to -7..8. At k = 1 the offset on
    // an axis is therefore between -0.7 and 0.8. It is added to the matrix, so a second call on
    // the same matrix would add up.
    const CVec3 offset(static_cast<float>((r & 15) - 7), static_cast<float>(((r >> 4) & 15) - 7),
                       static_cast<float>(((r >> 8) & 15) - 7));
    cameraMatrix.position += offset * a;
    if (a > 0.0f && filterKind != 1)
        blurAlpha = std::min(static_cast<int32_t>(k * 255.0f) + 25, 150);
}

void CGameCamera::SetColourFilter(int32_t r, int32_t g, int32_t b, int32_t alpha, int32_t kind)
{
    filterRed = r;
    filterGreen = g;
    filterBlue = b;
    filterAlpha = alpha;
    filterKind = kind;
}

void CGameCamera::DrawColourFilter()
{
    if (filterKind != 0)
        CPostProcessing::DrawColourFilter(sceneCamera, filterRed, filterGreen, filterBlue, filterAlpha, 0,
                                          blurAlpha);
}

float CGameCamera::GetLetterboxHeight()
{
    // 0.5625 is 9/16, so b is the height of one bar around a 16:9 picture. A 1024 x 768 target
    // leaves 768 - 576 = 192, or 96 per bar; a 16:9 or wider one gives zero.
    const float b = (static_cast<float>(renderHeight) - static_cast<float>(renderWidth) * 0.5625f) * 0.5f;
    return b > 0.0f ? b : 0.0f;
}

void CGameCamera::DrawLetterbox()
{
    // This happens even when no bars are needed, and it replaces a blur that ApplyShake raised
    // earlier.
    if (filterKind == 0 || filterKind == 2)
        blurAlpha = 80;
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    const float width = static_cast<float>(renderWidth);
    const float height = static_cast<float>(renderHeight);
    const float b = (height - width * 0.5625f) * 0.5f;
    if (b > 0.0f) {
        const CColourRgba black(0, 0, 0, 255);
        CScreenSprite::DrawRect(0.0f, 0.0f, width, b, black);
        CScreenSprite::DrawRect(0.0f, height - b, width, height, black);
    }
}
