#pragma once
// One visitor made of several lambdas, for std::visit over a variant's alternatives.

template <class... Fs> struct QHOverloaded : Fs... {
    using Fs::operator()...;
};
