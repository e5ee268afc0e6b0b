#pragma once

// The texts a loading panel can show.
enum class LoadingType
{
    LoadingApplication = 0,
    CreatingSession = 1,
};

// The loading overlay as the web console widget drives it.
class ILoadingWidget
{
public:
    virtual ~ILoadingWidget() = default;
    virtual void setLoadingType(LoadingType type) = 0;
    virtual LoadingType loadingType() const = 0;
    virtual void setSpinnerRunning(bool running) = 0;
};
