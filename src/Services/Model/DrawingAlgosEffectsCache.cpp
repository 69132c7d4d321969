// The layer-effects cache of DrawingAlgos: the rendered result of each cel's effect chain,
// kept under a byte budget, and the pass that renders a chain (the GPU, or a stand-in in tests).
#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/ShaderImageEffect.h"
#include "Platform/GpuContext.h"
#include "Services/Model/DrawingAlgos.h"

void DrawingAlgos::set_effect_pass(EffectPass pass) { _effect_pass = std::move(pass); }

void DrawingAlgos::set_effects_gpu_context(GpuContext* context) {
  _gpu_context = context;
  _effect_renderer.reset();
  clear_effect_cache();
}

void DrawingAlgos::clear_effect_cache() { _effect_cache.clear(); }

void DrawingAlgos::_trim_effect_cache(const BaseCel* keep, qint64 incoming) {
  qint64 total = incoming;
  for (const EffectCacheEntry& e : std::as_const(_effect_cache)) total += e.image.sizeInBytes();
  // The entries rendered longest ago go first.
  while (total > EFFECT_CACHE_BUDGET && _effect_cache.size() > 1) {
    auto oldest = _effect_cache.end();
    for (auto it = _effect_cache.begin(); it != _effect_cache.end(); ++it) {
      if (it.key() != keep && (oldest == _effect_cache.end() || it->token < oldest->token)) oldest = it;
    }
    if (oldest == _effect_cache.end()) break;
    total -= oldest->image.sizeInBytes();
    _effect_cache.erase(oldest);
  }
}

bool DrawingAlgos::_effects_available() {
  if (_effect_pass) return true;
  // Without OpenGL the context says so once; the effects are then skipped quietly.
  GpuContext& context = _gpu_context ? *_gpu_context : GpuContext::shared();
  return context.make_current();
}

bool DrawingAlgos::_run_effect(ImageExtended& image, const LayerEffect& effect) {
  ++_effect_pass_count;
  if (_effect_pass) return _effect_pass(image, effect.shader->code, effect.params);
  if (!_effect_renderer) _effect_renderer = std::make_unique<ShaderImageEffect>(_gpu_context);
  // The renderer reports its own failures (a shader that does not compile, a failed render).
  return _effect_renderer->generate_image(image, effect.shader->code, effect.params, image.size());
}
