#pragma once
// The checks of an interchange and its groups into a validation sink: each group's
// transactions against their definitions (the structure walk and the segment checks), the
// group's trailer count and control number, and which acknowledgement the interchange asks for.

class CEDIEnv;
class CEDIGrp;
class CEDIValidateContext;

// What a group keeps of its validation: the control numbers met, which a later check of one of
// its transactions reads (kKept), or nothing once it is validated (kDropped: a caller that
// checks none again, such as a batch job that wants only the reply).
enum class GroupControls { kKept, kDropped };

// Begin('E'), every group but "FA" groups in order, End('E'); always 1 (the outcome is in the
// sink and the messages). An X12 5010 guide or a dictionary with extended tables asks for a 999
// reply.
int ValidateInterchange(CEDIEnv& env, CEDIValidateContext& sink, GroupControls controls = GroupControls::kKept);
// The transactions of the group (but 997 and CONTRL ones; none without a dictionary, which is
// noted once), then, for a group that is written, its trailer: count, control number and the
// group's own errors. Acknowledgement groups (FA, CONTRL) are not told to the sink. 1 when
// nothing failed.
int ValidateGroup(CEDIGrp& group, CEDIValidateContext& sink);
