#pragma once

namespace kestra {

// Called by the frame decoder when the fourth block of a curve has arrived. The polar block
// evaluation implements it.
class curve_evaluation {
public:
    virtual ~curve_evaluation() = default;
    virtual void disp_thermosignal(int channel) = 0;
    virtual void disp_angular(int channel) = 0;
};

} // namespace kestra
