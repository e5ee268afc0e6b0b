#pragma once

// QDialog::exec returns int and IDialog::exec bool: one class cannot override both under one name,
// so a dialog implements IDialog::exec through runDialog.
template <typename Interface> class DialogExec : public Interface
{
public:
    bool exec() final { return runDialog(); }

protected:
    virtual bool runDialog() = 0;
};
