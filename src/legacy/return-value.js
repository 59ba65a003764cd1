// uses: 05-transfer
// gives: nothing
// Run in a closing dialog's page (after the transfer function): its
// window.returnValue as transfer JSON, "[]" when it cannot be read.
let value;
try { value = window.returnValue; } catch { return "[]"; }
try { return JSON.stringify(toTransfer(value)); } catch { return "[]"; }
