#pragma once

namespace cw {

class Node;

// Where the scene's sound sources are heard: the core only marks sources as started, stopped and at a volume;
// once a frame the output brings what it plays in line with them.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Every audio source under `root`.
  virtual void Sync(Node& root) = 0;
  // Holds every sound where it is, and lets them go on.
  virtual void SetPaused(bool paused) = 0;
};

}  // namespace cw
