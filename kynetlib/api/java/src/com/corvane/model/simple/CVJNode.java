package com.corvane.model.simple;

/** A node of the system, filled by discovery; null texts mean "not filled". */
public class CVJNode {
    private int productType;
    private int kynetID;
    private int productQualifier;
    private String name;
    private String description;
    private String version;

    public void SetProductType(int productType) { this.productType = productType; }
    public void SetKynetID(int kynetID) { this.kynetID = kynetID; }
    public void SetProductQualifier(int productQualifier) { this.productQualifier = productQualifier; }
    public void SetName(String name) { this.name = name; }
    public void SetDescription(String description) { this.description = description; }
    public void SetVersion(String version) { this.version = version; }

    public int GetProductType() { return productType; }
    public int GetKynetID() { return kynetID; }
    public int GetProductQualifier() { return productQualifier; }
    public String GetName() { return name; }
    public String GetDescription() { return description; }
    public String GetVersion() { return version; }
}
