using System;
using System.Web.UI;

// The order page: a line's field appears with a partial update, with its
// validator, a script of its own and the focus; the last step leaves for the
// next page from within a partial update.
public partial class OrdersPage : Page
{
    protected void AddLine_Click(object sender, EventArgs e)
    {
        LinePanel.Visible = true;
        Lines.Text = "1 line";
        ScriptManager.RegisterClientScriptInclude(this, GetType(), "line", ResolveUrl("~/line.js"));
        ScriptManager.RegisterStartupScript(this, GetType(), "line-ready", "step('script', window.lineScript);", true);
        Scripts.SetFocus(Quantity);
    }

    protected void Save_Click(object sender, EventArgs e)
    {
        Saved.Text = "saved " + Quantity.Text;
    }

    // Done: the next page, as the answer to a partial update.
    protected void Finish_Click(object sender, EventArgs e)
    {
        Response.Redirect("Done.aspx" + Request.Url.Query);
    }
}
